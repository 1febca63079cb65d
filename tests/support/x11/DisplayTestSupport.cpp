#include "tests/support/x11/DisplayTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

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

bool haveXTest (Display* display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
}

// The key symbols on a key code, in the server's present keyboard map.
std::vector<KeySym> symbolsOf (Display* display, KeyCode code)
{
    int perCode = 0;
    std::vector<KeySym> result;
    if (auto* syms = XGetKeyboardMapping (display, code, 1, &perCode))
    {
        result.assign (syms, syms + perCode);
        XFree (syms);
    }
    return result;
}

// A key code that carries no symbol at all, or 0.
KeyCode spareKeyCode (Display* display)
{
    int first = 0, last = 0;
    XDisplayKeycodes (display, &first, &last);
    for (int code = last; code >= first; --code)
    {
        const auto syms = symbolsOf (display, (KeyCode) code);
        if (std::all_of (syms.begin(), syms.end(), [] (KeySym s) { return s == NoSymbol; }))
            return (KeyCode) code;
    }
    return 0;
}

void sendKey (Display* display, KeyCode code, bool down)
{
    XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
    XSync (display, False);
}

// Windows of other processes may vanish while a test walks the window tree;
// the requests about them then fail, which is no error of the test's. Xlib's
// error handler is the process's: the previous one returns afterwards.
struct IgnoredXErrors
{
    explicit IgnoredXErrors (Display* d) : display (d), previous (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoredXErrors()
    {
        XSync (display, False);
        XSetErrorHandler (previous);
    }
    Display* const display;
    int (*const previous) (Display*, XErrorEvent*);
};

// A window's title: _NET_WM_NAME (UTF-8) when it has one, else WM_NAME,
// which JUCE writes as UTF-8 too (XFetchName reads Latin-1 names only).
juce::String titleOf (Display* display, Window window)
{
    const auto utf8 = XInternAtom (display, "UTF8_STRING", False);
    for (const auto property : { XInternAtom (display, "_NET_WM_NAME", False), (Atom) XA_WM_NAME })
    {
        juce::String title;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, window, property, 0, 1024, False, AnyPropertyType, &type, &format,
                                &count, &after, &data) == Success && data != nullptr)
        {
            if (format == 8)
                title = type == utf8 ? juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count)
                                     : juce::String (reinterpret_cast<const char*> (data), (size_t) count);
            XFree (data);
        }
        if (title.isNotEmpty())
            return title;
    }
    return {};
}

// The first viewable window of that title in the tree below a window.
Window findNamed (Display* display, Window parent, const juce::String& title)
{
    Window root = 0, parentOfParent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes a;
        if (XGetWindowAttributes (display, children[i], &a) == 0 || a.map_state != IsViewable)
            continue;
        found = titleOf (display, children[i]) == title ? children[i] : findNamed (display, children[i], title);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// The screen bounds of a viewable window; empty when it is not viewable.
juce::Rectangle<int> boundsIfViewable (Display* display, Window window)
{
    XWindowAttributes a;
    int screenX = 0, screenY = 0;
    Window child = 0;
    if (window == 0 || XGetWindowAttributes (display, window, &a) == 0 || a.map_state != IsViewable
        || XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &screenX, &screenY, &child) == 0)
        return {};
    return { screenX, screenY, a.width, a.height };
}

// The X key symbol of a character.
KeySym keySymbolFor (juce::juce_wchar c)
{
    if (c == '\n' || c == '\r')
        return XK_Return;
    if (c == '\t')
        return XK_Tab;
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff))
        return (KeySym) c;             // Latin-1 symbols are their code points
    return (KeySym) (0x01000000 | c);  // the rest of Unicode, as X defines it
}
}

namespace xtest
{
// Sends what is queued to the server, then gives the message loop the time
// to take it.
static void deliver (Display* display, int milliseconds)
{
    XSync (display, False);
    pump (milliseconds);
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        pump (20);
    }
    return true;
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

bool moveTo (juce::Point<int> p)
{
    Connection x;
    if (! haveXTest (x.display))
        return false;
    XTestFakeMotionEvent (x.display, -1, p.x, p.y, CurrentTime);
    deliver (x.display, 80);
    return true;
}

bool clickAt (juce::Point<int> p)
{
    Connection x;
    if (! haveXTest (x.display))
        return false;

    // The window under the pointer sees it arrive, then the press and the
    // release, each after the message loop had time to take the last one.
    XTestFakeMotionEvent (x.display, -1, p.x, p.y, CurrentTime);
    deliver (x.display, 80);
    XTestFakeButtonEvent (x.display, 1, True, CurrentTime);
    deliver (x.display, 40);
    XTestFakeButtonEvent (x.display, 1, False, CurrentTime);
    deliver (x.display, 120);
    return true;
}

bool quickClickAt (juce::Point<int> p)
{
    Connection x;
    if (! haveXTest (x.display))
        return false;

    XTestFakeMotionEvent (x.display, -1, p.x, p.y, CurrentTime);
    deliver (x.display, 80);
    XTestFakeButtonEvent (x.display, 1, True, CurrentTime);
    XTestFakeButtonEvent (x.display, 1, False, CurrentTime);
    deliver (x.display, 120);
    return true;
}

bool doubleClickAt (juce::Point<int> p)
{
    Connection x;
    if (! haveXTest (x.display))
        return false;

    // The message loop takes each button event before the next one, and
    // the second press follows the first well inside the double-click time.
    XTestFakeMotionEvent (x.display, -1, p.x, p.y, CurrentTime);
    deliver (x.display, 80);
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (x.display, 1, True, CurrentTime);
        deliver (x.display, 30);
        XTestFakeButtonEvent (x.display, 1, False, CurrentTime);
        deliver (x.display, 30);
    }
    pump (120);
    return true;
}

bool pressKey (unsigned long keySymbol)
{
    Connection x;
    if (! haveXTest (x.display))
        return false;

    const auto symbol = (KeySym) keySymbol;
    auto code = XKeysymToKeycode (x.display, symbol);
    const bool borrowed = code == 0;
    if (borrowed)
    {
        code = spareKeyCode (x.display);
        if (code == 0)
            return false;
        KeySym both[] = { symbol, symbol };
        XChangeKeyboardMapping (x.display, code, 2, both, 1);
        deliver (x.display, 100);   // every client takes the new map before the key arrives
    }

    const auto symbols = symbolsOf (x.display, code);
    const bool shifted = ! symbols.empty() && symbols[0] != symbol && symbols.size() > 1 && symbols[1] == symbol;
    const auto shift = XKeysymToKeycode (x.display, XK_Shift_L);

    if (shifted)
        sendKey (x.display, shift, true);
    sendKey (x.display, code, true);
    sendKey (x.display, code, false);
    if (shifted)
        sendKey (x.display, shift, false);
    pump (40);

    if (borrowed)
    {
        // A client may read the symbol only when it handles the key; give it
        // time before the key loses it again.
        pump (150);
        KeySym none[] = { NoSymbol, NoSymbol };
        XChangeKeyboardMapping (x.display, code, 2, none, 1);
        deliver (x.display, 100);
    }
    return true;
}

bool typeText (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! pressKey (keySymbolFor (*p)))
            return false;
    return true;
}

unsigned long inputFocusWindow()
{
    Connection x;
    if (x.display == nullptr)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (x.display, &focus, &revert);
    return focus;
}

unsigned long windowAt (juce::Point<int> p)
{
    Connection x;
    if (x.display == nullptr)
        return 0;
    const IgnoredXErrors ignored (x.display);   // a window manager's frame may go while the walk passes it
    const auto root = DefaultRootWindow (x.display);
    Window found = 0;
    for (Window w = root;;)
    {
        int wx = 0, wy = 0;
        Window child = 0;
        if (XTranslateCoordinates (x.display, root, w, p.x, p.y, &wx, &wy, &child) == 0 || child == 0)
            break;
        found = w = child;
    }
    return found;
}

bool setInputFocus (unsigned long window)
{
    Connection x;
    if (x.display == nullptr || window == 0)
        return false;
    XSetInputFocus (x.display, (Window) window, RevertToParent, CurrentTime);
    XSync (x.display, False);
    return true;
}

juce::Rectangle<int> viewableBounds (unsigned long window)
{
    Connection x;
    if (x.display == nullptr)
        return {};
    const IgnoredXErrors ignored (x.display);   // the window may be gone
    return boundsIfViewable (x.display, (Window) window);
}

bool clickReaches (const juce::Component& c, juce::Point<int> p)
{
    auto* peer = c.getPeer();
    if (peer == nullptr || ! c.isShowing())
        return false;
    const auto window = (unsigned long) peer->getNativeHandle();
    if (windowAt (p) != window || viewableBounds (window) != peer->getBounds())
        return false;
    auto& top = peer->getComponent();
    const auto* hit = top.getComponentAt (top.getLocalPoint (nullptr, p));
    return hit == &c || c.isParentOf (hit);
}

bool keysReach (const juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr && c.hasKeyboardFocus (false) && inputFocusWindow() == (unsigned long) peer->getNativeHandle();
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

juce::Rectangle<int> windowNamed (const juce::String& title)
{
    Connection x;
    if (x.display == nullptr)
        return {};
    const IgnoredXErrors ignored (x.display);
    return boundsIfViewable (x.display, findNamed (x.display, DefaultRootWindow (x.display), title));
}

bool askToClose (const juce::String& title)
{
    Connection x;
    if (x.display == nullptr)
        return false;
    const IgnoredXErrors ignored (x.display);
    const auto window = findNamed (x.display, DefaultRootWindow (x.display), title);
    if (window == 0)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (x.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (x.display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (x.display, window, False, NoEventMask, &event);
    XSync (x.display, False);
    return true;
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
}
