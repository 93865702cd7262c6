// Joystick sampling on the game port.
#pragma once

extern "C" void TWLcalibratejoy(void);
