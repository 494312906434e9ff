# Installation rules: the engine, its manual page, its book and the xboard engine-list entry.
