#pragma once

// A release build keeps the program's own info and debug lines to itself: a shopkeeper who starts it
// from a terminal sees warnings only. QT_LOGGING_RULES still switches any category on, since Qt reads
// it after the rules set here.
void quietInfoLinesInRelease();
