#pragma once
// The sound card through ALSA: the looping output buffer the player writes
// into, fed to the card by a thread of its own, and the capture of the
// sound-card source. Both fall back to the null backends when the machine
// has no sound card, so the program runs everywhere.

#include "device/links/audioinput.h"
#include "device/links/audiooutput.h"

#include <cstdint>
#include <memory>

// The output of the default ALSA device; without one, or with
// $KR7_AUDIO_CAPTURE set, the null output.
std::unique_ptr<AudioOutput> MakeSoundCardOutput();
// Capture from ALSA card `device` ("default" when negative); the null input
// when the device cannot be opened.
std::unique_ptr<AudioInput> MakeSoundCardInput();

// Makes the sound card the default of MakeAudioOutput and MakeAudioInput;
// the program calls it at start-up.
void InstallSoundCard();

// The speakers line of the first mixer (element "Master", else "Speaker"):
// its mute switch and volume (0 to 65535). Every failure leaves things as
// they are, quietly.
void GetSpeakersMute(bool& muted);
// False when the mute state cannot be read.
bool IsSpeakersMuted();
void SetSpeakersMute(bool muted);
void UnmuteSpeakers();
void SetSpeakersVolume(uint32_t value);
// The wave output ("PCM"): low word left, high word right (0 to 65535 each).
void SetWaveOutVolume(uint32_t value);
// Once at start-up: speakers unmuted at 60000, wave output at full volume.
void SetStartupVolume();
