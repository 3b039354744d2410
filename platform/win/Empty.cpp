// Keeps the Windows face library valid while it has no components.
