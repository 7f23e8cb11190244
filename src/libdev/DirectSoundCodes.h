#pragma once
// The sound wrapper's results besides the general ones, and its volume
// range. Apart from DirectSound.h, which uses the mixer, so that the mixer
// can give and read them too.
#include "DevTypes.h"

constexpr HRESULT DSERR_ALLOCATED = DevResult(0x8878000A);
constexpr HRESULT DSERR_CONTROLUNAVAIL = DevResult(0x8878001E);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = DevResult(0x88780032);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = DevResult(0x88780046);
constexpr HRESULT DSERR_BADFORMAT = DevResult(0x88780064);
constexpr HRESULT DSERR_NODRIVER = DevResult(0x88780078);
constexpr HRESULT DSERR_ALREADYINITIALIZED = DevResult(0x88780082);
constexpr HRESULT DSERR_BUFFERLOST = DevResult(0x88780096);
constexpr HRESULT DSERR_OTHERAPPHASPRIO = DevResult(0x887800A0);
constexpr HRESULT DSERR_UNINITIALIZED = DevResult(0x887800AA);
constexpr HRESULT DSERR_CANNOTOPENFILE = DevResult(0x8300000C);
constexpr HRESULT DSERR_CANNOTREADFILE = DevResult(0x8200000C);
constexpr HRESULT DSERR_NOBUFFER = -1;  // volume asked before any segment

// Volumes in hundredths of a decibel.
constexpr int DSBVOLUME_MIN = -10000;
constexpr int DSBVOLUME_MAX = 0;
