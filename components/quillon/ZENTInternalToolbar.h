#pragma once
// The suite's internal tool bars. Programs call DestroyAll once at exit so
// that no tool bar outlives the application object.

class ZENTInternalToolbar {
public:
    // Destroys every internal tool bar of the process. No tool bar of this
    // program is ever created, so there is nothing to destroy; it returns.
    static void DestroyAll();
};
