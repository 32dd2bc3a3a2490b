#pragma once

// True when the primary screen is exactly 640 x 480 pixels.
bool IsScreen640x480();
