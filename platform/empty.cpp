// Keeps a subsystem library target valid until its folder has sources.
