// Runs in the page's own world of every document an HtmlView shows, before
// the page's scripts: no window a page can reach has WebRTC, whose
// connections pass by the engine's request checks.
//
// A frame's first window (empty, before the document of its address, if any,
// comes) gets no script of its own, and the page that made it can use that
// window at once. An empty frame loads while it is added to its document,
// and its load, seen here before any listener of the page's, takes WebRTC
// out of it first; so do the ways to a frame's window (its element's, the
// ways a page adds an element to a document, after which the frames of the
// window are looked at, and a window opened). Only what this script kept at
// its start is used later: the page may have replaced the rest by then.
(function () {
    'use strict';
    var apply = Reflect.apply;
    var define = Object.defineProperty;
    var describe = Object.getOwnPropertyDescriptor;
    var namesOf = Object.getOwnPropertyNames;
    var test = RegExp.prototype.test;
    var rtc = /^(webkit)?RTC/;
    var listen = EventTarget.prototype.addEventListener;
    var isGuarded = WeakSet.prototype.has;
    var markGuarded = WeakSet.prototype.add;
    var guarded = new WeakSet();
    var targetOf = describe(Event.prototype, 'target').get;
    var lengthOf = describe(window, 'length').get;
    var viewOf = describe(Document.prototype, 'defaultView').get;
    var kinds = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement'];
    var ways = ['contentWindow', 'contentDocument'];

    // The getters of a frame element's window and document.
    var getters = [];
    for (var k = 0; k < kinds.length; ++k)
        for (var w = 0; w < ways.length; ++w) {
            var way = describe(window[kinds[k]].prototype, ways[w]);
            if (way && way.get) getters[getters.length] = way.get;
        }

    // The window of a document; a window as it is.
    function viewFrom(found) {
        try {
            return apply(viewOf, found, []);
        } catch (e) {
            return found;
        }
    }

    // The window of a frame element; null for any other target.
    function windowOf(node) {
        for (var i = 0; i < getters.length; ++i) {
            var found;
            try {
                found = apply(getters[i], node, []);
            } catch (e) {
                continue;  // not that kind of element
            }
            return found ? viewFrom(found) : null;
        }
        return null;
    }

    function onLoad(event) {
        var win = windowOf(apply(targetOf, event, []));
        if (win) guard(win);
    }

    // Takes WebRTC out of a window and the windows in it, and watches them.
    // A window keeps its name when its frame loads another document, whose
    // window is a new one: what is guarded is the document.
    function guard(win) {
        var document;
        try {
            document = win.document;
        } catch (e) {
            return;  // another origin's: no page of ours reaches into it
        }
        if (!apply(isGuarded, guarded, [document])) {
            apply(markGuarded, guarded, [document]);
            var names = namesOf(win);
            for (var i = 0; i < names.length; ++i) {
                if (!apply(test, rtc, [names[i]])) continue;
                try {
                    delete win[names[i]];
                } catch (e) {
                    // Made to stay by the page, which could not have used it.
                }
            }
            apply(listen, document, ['load', onLoad, true]);
            wrapFrames(win);
            wrapOpen(win);
            wrapInsertions(win);
            wrapWindowOpen(win);
        }
        var count = apply(lengthOf, win, []);
        for (var j = 0; j < count; ++j) guard(win[j]);
    }

    // A frame's window or document taken by the page is guarded first.
    function wrapFrames(win) {
        for (var i = 0; i < kinds.length; ++i) {
            var kind = win[kinds[i]];
            for (var j = 0; kind && j < ways.length; ++j) wrapGetter(kind.prototype, ways[j]);
        }
    }

    function wrapGetter(proto, name) {
        var property = describe(proto, name);
        if (!property || !property.get || !property.configurable) return;
        var original = property.get;
        define(proto, name, {
            configurable: false,
            enumerable: property.enumerable,
            get: function () {
                var found = apply(original, this, []);
                if (found) guard(viewFrom(found));
                return found;
            }
        });
    }

    // A document opened again has lost its listeners: the watch is set again.
    function wrapOpen(win) {
        var proto = win.Document && win.Document.prototype;
        var property = proto && describe(proto, 'open');
        if (!property || !property.configurable || typeof property.value !== 'function') return;
        var open = property.value;
        define(proto, 'open', {
            configurable: false,
            enumerable: property.enumerable,
            writable: false,
            value: function () {
                var result = apply(open, this, arguments);
                var view = viewFrom(this);
                if (view && view !== this) {
                    apply(listen, this, ['load', onLoad, true]);
                    guard(view);
                }
                return result;
            }
        });
    }

    // The ways a page adds an element (a frame among them) to a document:
    // once done, the window's frames, the new one's first window too, are
    // guarded before the page goes on.
    var adders = {
        Node: ['appendChild', 'insertBefore', 'replaceChild'],
        Element: ['append', 'prepend', 'before', 'after', 'replaceWith', 'replaceChildren',
                  'insertAdjacentElement', 'insertAdjacentHTML'],
        CharacterData: ['before', 'after', 'replaceWith'],
        DocumentType: ['before', 'after', 'replaceWith'],
        Document: ['append', 'prepend', 'replaceChildren', 'write', 'writeln', 'execCommand'],
        DocumentFragment: ['append', 'prepend', 'replaceChildren'],
        Range: ['insertNode', 'surroundContents']
    };
    var setters = {Element: ['innerHTML', 'outerHTML'], ShadowRoot: ['innerHTML']};

    function wrapInsertions(win) {
        for (var kind in adders) {
            var proto = win[kind] && win[kind].prototype;
            for (var i = 0; proto && i < adders[kind].length; ++i)
                wrapAdder(win, proto, adders[kind][i]);
        }
        for (var owner in setters) {
            var target = win[owner] && win[owner].prototype;
            for (var j = 0; target && j < setters[owner].length; ++j)
                wrapSetter(win, target, setters[owner][j]);
        }
    }

    function wrapAdder(win, proto, name) {
        var property = describe(proto, name);
        if (!property || !property.configurable || typeof property.value !== 'function') return;
        var original = property.value;
        define(proto, name, {
            configurable: false,
            enumerable: property.enumerable,
            writable: false,
            value: function () {
                try {
                    return apply(original, this, arguments);
                } finally {
                    guard(win);
                }
            }
        });
    }

    function wrapSetter(win, proto, name) {
        var property = describe(proto, name);
        if (!property || !property.set || !property.configurable) return;
        var original = property.set;
        define(proto, name, {
            configurable: false,
            enumerable: property.enumerable,
            get: property.get,
            set: function (value) {
                try {
                    apply(original, this, [value]);
                } finally {
                    guard(win);
                }
            }
        });
    }

    // A window the page opens is guarded before the page has it; one that
    // cannot be (no document yet to reach) is not handed over.
    function wrapWindowOpen(win) {
        var property = describe(win, 'open');
        if (!property || !property.configurable || typeof property.value !== 'function') return;
        var open = property.value;
        define(win, 'open', {
            configurable: false,
            enumerable: property.enumerable,
            writable: false,
            value: function () {
                var opened = apply(open, this, arguments);
                if (!opened) return opened;
                guard(opened);
                var document;
                try {
                    document = opened.document;
                } catch (e) {
                    return null;
                }
                return apply(isGuarded, guarded, [document]) ? opened : null;
            }
        });
    }

    guard(window);
})();
