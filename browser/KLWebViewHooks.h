#pragma once

#include <string_view>

// Attaches the seven web-view hooks to the class named `className` (KLWebView, or a
// stand-in in tests), whose objects are KLWebViews. A method the class does not answer,
// itself or by inheritance, is left out; one it only inherits is overridden by a hook that
// calls the superclass's implementation current at each call; one of its own is replaced,
// and the hook calls the replaced one. Runs for KLWebView once, before main, from a static
// initialiser in the same file; linked whole, so that no link order leaves it out.
void installWebViewHooks(std::string_view className);
