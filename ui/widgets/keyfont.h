#pragma once

class CFont;

// The font of the soft-key captions and of the captions between key pairs.
// In the panel layout it is sized from a key's own rectangle (the clock keeps
// its font sized from the clock's rectangle); elsewhere it is the medium key
// font.
CFont* KeyCaptionFont();
