#pragma once

// How every process-wide object comes into being: create() runs on the first call only, exactly once even
// when two threads make that call at the same time (a function-local static), its result is kept in
// instance (the class's m_instance) and never destroyed. Call it from one place per object, its accessor:
// each call site has a creation of its own.
template <typename T, typename Create>
T* createOnce(T*& instance, Create create) {
    static T* const created = (instance = create());
    return created;
}
