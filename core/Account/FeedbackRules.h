#pragma once

// The limits of a feedback message and the rules that apply them, apart
// from the dialog so that they can be checked without a screen:
//
//   description   15 or more characters once trimmed; at most 200 characters
//                 of the untrimmed text (longer text is cut while typing)
//   screenshots   at most 3, no path twice (exact text), each at most
//                 2,097,152 bytes (a file of exactly that size is accepted)
//   sent as       type 1, client 1

#include <QString>
#include <QStringList>

namespace feedback {

constexpr int kMinimumDescription = 15;
constexpr int kMaximumDescription = 200;
constexpr int kMaximumScreenshots = 3;
constexpr qint64 kMaximumScreenshotBytes = 2097152;
constexpr int kFeedbackType = 1;
constexpr int kClientKind = 1;

enum class Description { Empty, TooShort, Ok };
// Judges the trimmed text.
Description checkDescription(const QString &text);

// What adding chosen files to the screenshot list came to.
struct ScreenshotChoice
{
    QStringList list;          // the list afterwards
    int chosen = 0;            // files the user chose
    int remaining = 0;         // free places before adding
    int tooLarge = 0;          // chosen files over the size limit
    bool stoppedEarly = false; // a kept file vanished or grew before it was added
    bool tooMany() const { return chosen > remaining; }
    bool allTooLarge() const { return chosen > 0 && tooLarge == chosen; }
};

// Adds the chosen files in order: files over the limit are left out, at
// most `remaining` of the others are walked, a path already listed is
// skipped, and a file that no longer exists as a regular file of an
// acceptable size ends the walk (the paths added before it stay).
ScreenshotChoice addScreenshots(const QStringList &current, const QStringList &chosen);

} // namespace feedback
