// The editor shell drawn over the demo in GUI mode 0.
#pragma once

// The main menu bar and the editor's windows, inside a GUI frame.
void MainMenu();
