#include "DisplayTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

namespace
{
// JUCE opens the X libraries itself and closes them at shutdown; what Xlib
// keeps for the process then looks leaked to LeakSanitizer. One more
// reference keeps Xlib loaded until the process ends.
[[maybe_unused]] void* const keepXlibLoaded = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* const display;
};
}

namespace xtest
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image grabScreen (juce::Rectangle<int> area)
{
    Connection x;
    if (x.display == nullptr || area.isEmpty())
        return {};
    juce::Image result;
    if (auto* image = XGetImage (x.display, DefaultRootWindow (x.display), area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
        for (int y = 0; y < area.getHeight(); ++y)
            for (int px = 0; px < area.getWidth(); ++px)
            {
                const auto p = XGetPixel (image, px, y);
                result.setPixelAt (px, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                        (juce::uint8) (p & 0xff)));
            }
        XDestroyImage (image);
    }
    return result;
}

bool clickAt (juce::Point<int> p)
{
    Connection x;
    int event = 0, error = 0, major = 0, minor = 0;
    if (x.display == nullptr || ! XTestQueryExtension (x.display, &event, &error, &major, &minor))
        return false;

    // The window under the pointer sees it arrive, then the press and the
    // release, each after the message loop had time to take the last one.
    XTestFakeMotionEvent (x.display, -1, p.x, p.y, CurrentTime);
    XSync (x.display, False);
    pump (80);
    XTestFakeButtonEvent (x.display, 1, True, CurrentTime);
    XSync (x.display, False);
    pump (40);
    XTestFakeButtonEvent (x.display, 1, False, CurrentTime);
    XSync (x.display, False);
    pump (120);
    return true;
}

juce::Rectangle<int> topmostMenuWindow()
{
    Connection x;
    if (x.display == nullptr)
        return {};
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    juce::Rectangle<int> found;
    if (XQueryTree (x.display, DefaultRootWindow (x.display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned i = count; i-- > 0;)   // stacking order: topmost last
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (x.display, children[i], &a) != 0 && a.map_state == IsViewable
                && a.override_redirect && a.width > 8 && a.height > 8)
            {
                found = { a.x, a.y, a.width, a.height };
                break;
            }
        }
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
}
