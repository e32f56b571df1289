// SPDX-License-Identifier: MIT
#pragma once

/// Creates the three forms, in this order, after the application object and its help file name
/// are set up: the main window Form1 (its creation runs FormCreate), then the configuration
/// dialog fConf and the About window fAbout, both hidden.
void CreateForms();

/// Destroys the three forms, as the application object does at the end of the run.
void DestroyForms();

/// The whole program: application object, help file name, forms, message loop until the main
/// window closes.
int RunTestDigbox(int argc, char** argv);
