// Placeholder translation unit for a library that has no code yet.
namespace {
[[maybe_unused]] int norvoEmptyLibrary = 0;
}
