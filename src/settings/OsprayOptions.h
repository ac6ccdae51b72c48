#pragma once

namespace settings {

// The encoding options of the framebuffer protocol ("Ospray/Encoding").
// Fresh records hold false and 0; OspraySettings starts from the defaults.
struct OsprayOptions
{
    bool useCopyRect = false;
    bool use256Colors = false;
    int imageQualityLevel = 0;
    int imageCompLevel = 0;
};

} // namespace settings
