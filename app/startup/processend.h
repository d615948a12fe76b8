#pragma once

// Ends the process at once with this exit code, once the main window has
// closed: its close sequence has written the settings and the queue session,
// so nothing the program keeps is left to write. What a normal return would
// still do is tear down what the operating system releases anyway (the
// player's pipeline, the capture stream, the OpenGL context, the connections
// to the audio and display servers, the libraries' threads), and that is
// where the wait after the window has gone is spent.
//
// Returns without ending the process while the application owns the
// clipboard, so that the usual teardown hands a copied log to a clipboard
// manager.
void endProcessAfterClose(int exitCode);
