#pragma once

// Gives the pages of the main window the program's tool catalogue: the rows
// of the tool manager and the package manager's openTool, which downloads a
// tool that is not installed yet and then starts it.
void installToolCatalogue();
