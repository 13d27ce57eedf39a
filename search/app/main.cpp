// Entry point of the file-name search program.
#include "search/app/SearchProgram.h"
#include "widgets/WidgetOptions.h"

int main(int argc, char *argv[])
{
    // The widget library's variants of this program, before any widget exists.
    setWidgetOptions(searchProgramWidgetOptions());
    return searchapp::runSearchProgram(argc, argv);
}
