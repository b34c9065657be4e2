#pragma once
// The screens of the program's start: the start-up video when the program folder holds
// "logo.avi" and a video backend plays it, then the about box as the splash for three ticks of
// a 500 ms timer or until a key closes it.
class QWidget;
class TAboutForm;

struct TStartupScreens {
    bool VideoShown = false;   // frames of the clip were shown
    int SplashTicks = 0;       // ticks of the splash timer when the splash ended
};

// owner owns the splash timer; about is the splash, shown here and left open for the caller
// to free. Every wait is on events.
TStartupScreens ShowStartupScreens(QWidget *owner, TAboutForm &about);
