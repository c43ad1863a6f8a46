#pragma once

// The values a recording is encoded with; filled from the preferences at the
// start of every recording and copied into the writer before it opens.
struct EncoderSettings {
  int videoEnabled = 1;
  int sourceWidth = 640;  // size of the pictures handed to ConvertFrame
  int sourceHeight = 480;
  int outputWidth = 640;  // size asked for the video stream (the writer may adjust it)
  int outputHeight = 480;
  int frameRate = 25;   // denominator of the video time base
  int timeBaseNum = 1;  // numerator of the video time base
  int videoBitRate = 200000;
  // Constant quality for screen content instead of a bit rate ("Constant
  // quality" as the Bitrate): the codec keeps text sharp and spends little
  // on a still screen, within a maximum rate (videoBitRate is then unused).
  bool constantQuality = false;
  int audioEnabled = 1;
  int audioBitRate = 64000;
  int sampleRate = 44100;  // rate of the audio stream (the capture is always 44100 Hz)
  int channels = 2;        // channel count of the audio stream (the capture is always stereo)
};
