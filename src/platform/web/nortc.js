// Runs in the page's own world of every document an HtmlView shows, before
// the page's scripts: no window a page can reach has WebRTC, whose
// connections pass by the engine's request checks.
//
// The engine runs this script in a document only once the document is there,
// after a task of its own: a frame's first window (empty, before the document
// of its address, if any, comes) gets none, and until it runs in a document
// the frame's new document is reachable from the others. Hence:
// - every document seen here sets its own domain again, so a document made by
//   a navigation that does not share its maker's origin (a page file, blob:,
//   the data of an object or embed) is of another origin to every document
//   seen here, out of reach, until this script has run in it too;
// - a document that shares its maker's origin is taken before the page's
//   next step: a frame's first window once the frame is made, by any road (a
//   document's parser, seen by the document's watch before its next script
//   runs; a page's insertion of nodes, markup given to innerHTML and its
//   kin parsed first where nothing runs, after which a frame made by it is
//   followed at once by an empty frame of ours, whose load, seen here first,
//   comes before any script, custom element or listener of the page's that
//   the insertion runs, with one before them all where an object or embed
//   is added; nodes the engine adds itself, by an editing command or the
//   learner's pasting, seen by the document's listener of insertions before
//   the page's; document.write, given to the parser a tag at a time; an
//   object's or embed's frame, made at once where the engine would make it
//   after a task),
//   and a frame's own document (srcdoc), written into the frame's first
//   window, which keeps it, instead of loaded as a new one;
// - a document a javascript: address would make at once of its code's string,
//   whose scripts would run before this script, is not made (the code runs).
// Only what this script kept at its start is used later: the page may have
// replaced the rest by then.
(function () {
    'use strict';
    var apply = Reflect.apply;
    var define = Object.defineProperty;
    var describe = Object.getOwnPropertyDescriptor;
    var namesOf = Object.getOwnPropertyNames;
    var test = RegExp.prototype.test;
    var indexOf = String.prototype.indexOf;
    var slice = String.prototype.slice;
    var lastIndexOf = String.prototype.lastIndexOf;
    var push = Array.prototype.push;
    var rtc = /^(webkit)?RTC/;
    var frameMarkup = /<\s*(iframe|frame|object|embed)[\s/>]/i;
    var embeddedMade = /<\s*(\/\s*object|embed)[\s/>]/i;  // an object's end, an embed
    var listen = EventTarget.prototype.addEventListener;
    var isGuarded = WeakSet.prototype.has;
    var markGuarded = WeakSet.prototype.add;
    var valueIn = WeakMap.prototype.get;
    var keepIn = WeakMap.prototype.set;
    var guarded = new WeakSet();
    var targetOf = describe(Event.prototype, 'target').get;
    var lengthOf = describe(window, 'length').get;
    var viewOf = describe(Document.prototype, 'defaultView').get;
    var domain = describe(Document.prototype, 'domain');
    var ownerOf = describe(Node.prototype, 'ownerDocument').get;
    var parentOf = describe(Node.prototype, 'parentNode').get;
    var nextOf = describe(Node.prototype, 'nextSibling').get;
    var typeOf = describe(Node.prototype, 'nodeType').get;
    var childrenOf = describe(Node.prototype, 'childNodes').get;
    var localNameOf = describe(Element.prototype, 'localName').get;
    var namespaceOf = describe(Element.prototype, 'namespaceURI').get;
    var getAttribute = Element.prototype.getAttribute;
    var hasAttribute = Element.prototype.hasAttribute;
    var createElement = Document.prototype.createElement;
    var insertBefore = Node.prototype.insertBefore;
    var appendChild = Node.prototype.appendChild;
    var removeChild = Node.prototype.removeChild;
    var createWalker = Document.prototype.createTreeWalker;
    var nextNode = TreeWalker.prototype.nextNode;
    var createFragment = Document.prototype.createDocumentFragment;
    var arrayFrom = Array.from;
    var documentOpen = Document.prototype.open;
    var documentWrite = Document.prototype.write;
    var documentClose = Document.prototype.close;
    var stop = window.stop;
    var Watch = MutationObserver;
    var observe = MutationObserver.prototype.observe;
    var recordType = describe(MutationRecord.prototype, 'type').get;
    var recordTarget = describe(MutationRecord.prototype, 'target').get;
    var recordAdded = describe(MutationRecord.prototype, 'addedNodes').get;
    var recordAttribute = describe(MutationRecord.prototype, 'attributeName').get;
    var listLength = describe(NodeList.prototype, 'length').get;
    var listItem = NodeList.prototype.item;
    var watched = new WeakSet();
    var adjacent = {beforebegin: Element.prototype.before, afterbegin: Element.prototype.prepend,
                    beforeend: Element.prototype.append, afterend: Element.prototype.after};
    var lower = String.prototype.toLowerCase;
    var insertAdjacentHTMLOriginal = Element.prototype.insertAdjacentHTML;
    var has = Reflect.has;
    var innerHTML = describe(Element.prototype, 'innerHTML').set;
    var createElementNS = Document.prototype.createElementNS;
    var replaceChildren = Element.prototype.replaceChildren;
    var replaceRootChildren = DocumentFragment.prototype.replaceChildren;
    var replaceWith = Element.prototype.replaceWith;
    var hostOf = describe(ShadowRoot.prototype, 'host').get;
    var html = 'http://www.w3.org/1999/xhtml';
    var kinds = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement'];
    var ways = ['contentWindow', 'contentDocument'];
    var frameNames = {iframe: true, frame: true, object: true, embed: true};
    var embeddedNames = {object: true, embed: true};
    var unshift = Array.prototype.unshift;
    var firstOf = describe(Node.prototype, 'firstChild').get;
    var tails = new WeakMap();  // the tag a document was written last, if unfinished
    var counting = typeof quillonGuardVisits === 'number';  // see HtmlViewPage
    var frameElementOf = (describe(window, 'frameElement') ||
                          describe(Window.prototype, 'frameElement')).get;
    var takeRecords = MutationObserver.prototype.takeRecords;
    var watchers = new WeakMap();   // a document's watch
    var standing = new WeakMap();   // an empty frame of ours: the frames it stands for
    var embedWindows = new WeakMap();  // an embed: its window, once found
    var pending = new WeakMap();    // a document: objects written whose frames wait
    var soon = window.queueMicrotask;
    var headOf = describe(Document.prototype, 'head').get;
    var rootOf = describe(Document.prototype, 'documentElement').get;
    var setAttribute = Element.prototype.setAttribute;
    var createPolicy = window.TrustedTypePolicyFactory &&
                       TrustedTypePolicyFactory.prototype.createPolicy;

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

    function isElement(node, names) {
        try {
            return apply(typeOf, node, []) === 1 && apply(namespaceOf, node, []) === html &&
                   names[apply(localNameOf, node, [])] === true;
        } catch (e) {
            return false;
        }
    }

    // The document a node is or belongs to; null for what is no node.
    function documentOf(node) {
        try {
            return apply(typeOf, node, []) === 9 ? node : apply(ownerOf, node, []);
        } catch (e) {
            return null;
        }
    }

    function visit() {
        if (counting) ++quillonGuardVisits;
    }

    // What is guarded is what comes: the frames an insertion, a parser or an
    // editing command adds, each once it is there. The frames a page has
    // already are not looked at again, so that an insertion costs the same
    // whatever the page holds.

    // The window of a frame element, guarded; an object's or embed's frame is
    // made first.
    function guardFrame(element) {
        if (!isElement(element, frameNames)) return;
        if (isElement(element, embeddedNames)) makeFrame(element);
        var win = windowOf(element) || (isElement(element, {embed: true}) && embedWindow(element));
        if (win) guard(win);
    }

    // A frame element that loaded (another document), or an empty frame of
    // ours, whose load comes before the page's steps of its insertion (its
    // own window is one the page may reach meanwhile too).
    function onLoad(event) {
        var target = apply(targetOf, event, []);
        guardFrame(target);
        var frames = apply(valueIn, standing, [target]);
        for (var i = 0; frames && i < frames.length; ++i) guardFrame(frames[i]);
    }

    // Nodes added other than by the page's adders (an editing command, the
    // learner's own pasting or dropping), which the page hears of by its
    // listeners of insertions or of input: the frames added are guarded
    // first. An editing command tells of its insertions once all are done,
    // so the first it tells of comes after every frame it adds.
    function onInserted(event) {
        settleSeen(documentOf(apply(targetOf, event, [])), true);
    }

    // A javascript: address whose code ends in a string makes a new document
    // of it at once, in its window, whose scripts run before this script can
    // run there. A document that requires trusted types has the engine ask
    // its window's default policy about such code first: ours gives it back
    // with a last statement of no value, so that it runs and makes no
    // document. Every other text a page gives the engine passes as it is.
    var trustRules = {
        createHTML: function (text) {
            return text;
        },
        createScript: function (text, type, sink) {
            return sink === 'Location href' ? text + '\n;void 0' : text;
        },
        createScriptURL: function (text) {
            return text;
        }
    };

    // The policy comes first, then the requirement, which a policy given in
    // the document's head makes (one that stays once the element goes).
    function requireTrustedTypes(win, document) {
        try {
            apply(createPolicy, win.trustedTypes, ['default', trustRules]);
        } catch (e) {
            // The window's own from its document before (it keeps both).
        }
        var head = apply(headOf, document, []);
        var root = apply(rootOf, document, []);
        var made = null;
        if (!head) {  // not parsed yet, or no HTML: a head of our own for now
            head = apply(createElementNS, document, [html, 'head']);
            made = root ? head : apply(createElementNS, document, [html, 'html']);
            if (made !== head) apply(appendChild, made, [head]);
            apply(appendChild, root || document, [made]);
        }
        var policy = apply(createElementNS, document, [html, 'meta']);
        apply(setAttribute, policy, ['http-equiv', 'Content-Security-Policy']);
        apply(setAttribute, policy, ['content', 'require-trusted-types-for \'script\'']);
        apply(appendChild, head, [policy]);
        apply(removeChild, head, [policy]);
        if (made) apply(removeChild, apply(parentOf, made, []), [made]);
    }

    // Takes WebRTC out of a window and the windows in it, and watches them.
    // A window keeps its name when its frame loads another document, whose
    // window is a new one: what is guarded is the document.
    function guard(win) {
        visit();
        var document;
        try {
            document = win.document;
        } catch (e) {
            return;  // another origin's: no page of ours reaches into it
        }
        if (!document) return;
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
            try {
                apply(domain.set, document, [apply(domain.get, document, [])]);
            } catch (e) {
                // An origin of no domain (data:, a sandbox): out of reach as it is.
            }
            requireTrustedTypes(win, document);
            watch(document);
            wrapFrames(win);
            wrapOpen(win);
            wrapInsertions(win);
            wrapWindowOpen(win);
        }
        var count = apply(lengthOf, win, []);
        for (var j = 0; j < count; ++j) guard(win[j]);
    }

    // The frame of an object or embed comes after a task of its own, or at
    // once when a script looks up any of the element's properties (its
    // plugin's may be among them): it is made now, to be guarded.
    function makeFrame(element) {
        visit();
        try {
            apply(has, null, [element, 'quillonFrame']);
        } catch (e) {
            // A plugin of its own that refuses the question: no frame.
        }
    }

    // The window of an embed, which has no getter of its own: a frame just
    // made is its window's last (they are numbered in the order they come);
    // once found it is kept.
    function embedWindow(embed) {
        var known = apply(valueIn, embedWindows, [embed]);
        if (known && ownerOfWindow(known) === embed) return known;
        var view = viewFrom(documentOf(embed));
        if (!view || view === embed) return null;
        for (var i = apply(lengthOf, view, []) - 1; i >= 0; --i) {
            if (ownerOfWindow(view[i]) !== embed) continue;
            apply(keepIn, embedWindows, [embed, view[i]]);
            return view[i];
        }
        return null;
    }

    function ownerOfWindow(win) {
        visit();
        try {
            return apply(frameElementOf, win, []);
        } catch (e) {
            return null;  // another origin's
        }
    }

    // A frame the document's parser makes is seen before the parser runs a
    // script or makes a custom element (each after the microtasks); an empty
    // frame's load, and any insertion, comes before any of the page's
    // listeners: an insertion is heard on the window, where its capturing
    // listeners start (a load does not pass there). Opening the document
    // again takes these listeners away: each opening sets them again.
    function watch(document) {
        apply(listen, document, ['load', onLoad, true]);
        var view = viewFrom(document);
        apply(listen, view && view !== document ? view : document,
              ['DOMNodeInserted', onInserted, true]);
        if (apply(isGuarded, watched, [document])) return;  // kept by document.open
        apply(markGuarded, watched, [document]);
        var watcher = new Watch(function (records) {
            settle(document, records, true);
        });
        apply(keepIn, watchers, [document, watcher]);
        apply(observe, watcher, [document, {
            childList: true,
            subtree: true,
            attributes: true,
            attributeFilter: ['srcdoc', 'data', 'type', 'src']
        }]);
    }

    // What the document's watch saw: the frames added are guarded, a frame's
    // own document kept; an object's or embed's frame is made now, or, while
    // a document is written (before the object's end tag, its children
    // would not be there), once told.
    function settle(document, records, making) {
        for (var i = 0; i < records.length; ++i) {
            var record = records[i];
            if (apply(recordType, record, []) === 'attributes') {
                var target = apply(recordTarget, record, []);
                var attribute = apply(recordAttribute, record, []);
                if (attribute === 'srcdoc' || attribute === 'src') keepOwnDocument(target);
                added(document, target, making);
                continue;
            }
            var nodes = apply(recordAdded, record, []);
            for (var j = 0; j < apply(listLength, nodes, []); ++j)
                forEachElement(apply(listItem, nodes, [j]), function (element) {
                    added(document, element, making);
                    keepOwnDocument(element);
                });
        }
        var waiting = making && apply(valueIn, pending, [document]);
        if (!waiting) return;
        apply(keepIn, pending, [document, null]);
        for (var k = 0; k < waiting.length; ++k) guardFrame(waiting[k]);
    }

    // An object written waits for its end tag, or for the end of the
    // script that writes it (as the engine's own task would).
    function added(document, element, making) {
        if (making || !isElement(element, embeddedNames)) return guardFrame(element);
        var waiting = apply(valueIn, pending, [document]);
        if (!waiting) {
            waiting = [];
            apply(keepIn, pending, [document, waiting]);
            apply(soon, window, [function () {
                settleSeen(document, true);
            }]);
        }
        apply(push, waiting, [element]);
    }

    // What the watch of a document has seen so far, at once.
    function settleSeen(document, making) {
        var watcher = apply(valueIn, watchers, [document]);
        if (watcher) settle(document, apply(takeRecords, watcher, []), making);
    }

    // A frame's own document would share the page's origin and be loaded as
    // a new one, reachable before this script runs in it: its loading is
    // stopped (it has not come yet; it comes after a task) and the document
    // written into the frame's window, which is guarded already.
    function keepOwnDocument(node) {
        if (!isElement(node, {iframe: true}) || !apply(hasAttribute, node, ['srcdoc'])) return;
        var win = windowOf(node);
        if (!win) return;
        var document;
        try {
            document = win.document;
        } catch (e) {
            return;  // a sandbox of its own origin: out of reach
        }
        guard(win);
        apply(stop, win, []);
        apply(documentOpen, document, []);
        watch(document);
        writeByTags(documentWrite, document, apply(getAttribute, node, ['srcdoc']));
        apply(documentClose, document, []);
    }

    function forEachElement(root, action) {
        var document = documentOf(root);
        if (!document) return;
        if (apply(typeOf, root, []) === 1) action(root);
        if (!apply(firstOf, root, [])) return;  // most insertions: one element alone
        var walker = apply(createWalker, document, [root, 1]);
        for (var node = apply(nextNode, walker, []); node; node = apply(nextNode, walker, []))
            action(node);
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
    // Given three arguments it opens a window instead, as window.open does.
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
                if (arguments.length > 2) return guardOpened(result);
                var view = viewFrom(this);
                if (view && view !== this) {
                    watch(this);
                    guard(view);
                }
                return result;
            }
        });
    }

    // Gives text to a document's parser a tag at a time: a frame one makes
    // is guarded before the parser goes on to what follows it (a script run
    // at once, a custom element). An object's frame may be made once its
    // end tag is there (not while its children come: it would have none);
    // a tag may come in parts over several writes.
    function writeByTags(write, document, text) {
        var start = 0;
        for (;;) {
            var end = apply(indexOf, text, ['>', start]);
            var piece = end < 0 ? apply(slice, text, [start]) : apply(slice, text, [start, end + 1]);
            if (piece !== '' || start === 0) apply(write, document, [piece]);
            if (start === 0) watch(document);  // a loaded document is opened again
            var seen = (start === 0 ? apply(valueIn, tails, [document]) || '' : '') + piece;
            settleSeen(document, apply(test, embeddedMade, [seen]));
            if (end < 0) {
                var open = apply(lastIndexOf, seen, ['<']);
                apply(keepIn, tails, [document, open < 0 ? '' : apply(slice, seen, [open])]);
                return;
            }
            start = end + 1;
        }
    }

    function wrapWrite(proto, name, write) {
        var property = describe(proto, name);
        if (!property || !property.configurable || typeof property.value !== 'function') return;
        var ending = name === 'writeln' ? '\n' : '';
        define(proto, name, {
            configurable: false,
            enumerable: property.enumerable,
            writable: false,
            value: function () {
                var text = '';
                for (var i = 0; i < arguments.length; ++i) text += String(arguments[i]);
                try {
                    writeByTags(write, this, text + ending);
                } finally {
                    settleSeen(this, false);
                }
            }
        });
    }

    // The ways a page adds nodes (a frame among them) to a document. Each
    // frame added gets an empty frame of ours right after it for the time of
    // the insertion, whose load is seen before anything of the page's the
    // insertion runs; once done, every window is guarded.
    var adders = {
        Node: ['appendChild', 'insertBefore', 'replaceChild'],
        Element: ['append', 'prepend', 'before', 'after', 'replaceWith', 'replaceChildren',
                  'insertAdjacentElement', 'insertAdjacentHTML'],
        CharacterData: ['before', 'after', 'replaceWith'],
        DocumentType: ['before', 'after', 'replaceWith'],
        Document: ['append', 'prepend', 'replaceChildren'],
        DocumentFragment: ['append', 'prepend', 'replaceChildren'],
        Range: ['insertNode', 'surroundContents']
    };
    // The node arguments of each: appendChild's first, insertBefore's...
    var nodeArguments = {appendChild: 1, insertBefore: 1, replaceChild: 1, insertNode: 1};
    var setters = {
        Element: ['innerHTML', 'outerHTML'],
        ShadowRoot: ['innerHTML'],
        Document: ['body']
    };

    function wrapInsertions(win) {
        for (var kind in adders) {
            var proto = win[kind] && win[kind].prototype;
            for (var i = 0; proto && i < adders[kind].length; ++i)
                wrapAdder(proto, adders[kind][i]);
        }
        for (var owner in setters) {
            var target = win[owner] && win[owner].prototype;
            for (var j = 0; target && j < setters[owner].length; ++j)
                wrapSetter(target, setters[owner][j]);
        }
        var documents = win.Document && win.Document.prototype;
        var write = documents && describe(documents, 'write');
        if (write && typeof write.value === 'function') {
            wrapWrite(documents, 'write', write.value);
            wrapWrite(documents, 'writeln', write.value);
        }
    }

    // Puts an empty frame after every frame element in the nodes given, and
    // one before them all where an object or embed is among them (a script
    // the insertion runs before it may make its frame); each stands for the
    // frames whose windows its load guards. Keeps the frames, and those put,
    // in the insertion, and the nodes to insert instead in args (a frame
    // given alone goes in a fragment with its follower). Within: args[0] is
    // the element itself to insert (the body), not one to add before.
    function plant(args, count, within, insertion) {
        var leader = null;
        var embedded = [];
        for (var i = 0; i < count && i < args.length; ++i) {
            var node = args[i];
            var inside = [];
            forEachElement(node, function (element) {
                if (isElement(element, frameNames)) apply(push, inside, [element]);
            });
            for (var j = 0; j < inside.length; ++j) {
                var frame = inside[j];
                var document = apply(ownerOf, frame, []);
                var follower = apply(createElement, document, ['iframe']);
                apply(keepIn, standing, [follower, [frame]]);
                apply(push, insertion.planted, [follower]);
                apply(push, insertion.frames, [frame]);
                if (isElement(frame, embeddedNames)) apply(push, embedded, [frame]);
                if (!leader && embedded.length) {
                    leader = apply(createElement, document, ['iframe']);
                    apply(keepIn, standing, [leader, embedded]);
                    apply(push, insertion.planted, [leader]);
                }
                if (frame === node) {
                    var fragment = apply(createFragment, document, []);
                    apply(appendChild, fragment, [frame]);
                    apply(appendChild, fragment, [follower]);
                    args[i] = fragment;
                } else {
                    apply(insertBefore, apply(parentOf, frame, []),
                          [follower, apply(nextOf, frame, [])]);
                }
            }
        }
        if (!leader) return;
        var first = args[0];
        if (count !== 1) {
            apply(unshift, args, [leader]);
        } else if (within || apply(typeOf, first, []) === 11) {
            apply(insertBefore, first, [leader, apply(firstOf, first, [])]);
        } else {
            var lead = apply(createFragment, apply(ownerOf, leader, []), []);
            apply(appendChild, lead, [leader]);
            apply(appendChild, lead, [first]);
            args[0] = lead;
        }
    }

    // Once an insertion is done: our frames go, and the windows of the frames
    // it added are guarded (should its steps have ended early).
    function finish(insertion) {
        var planted = insertion.planted;
        for (var i = 0; i < planted.length; ++i) {
            var parent = apply(parentOf, planted[i], []);
            if (parent) apply(removeChild, parent, [planted[i]]);
        }
        var frames = insertion.frames;
        for (var j = 0; j < frames.length; ++j) guardFrame(frames[j]);
    }

    function wrapAdder(proto, name) {
        var property = describe(proto, name);
        if (!property || !property.configurable || typeof property.value !== 'function') return;
        var original = property.value;
        var count = nodeArguments[name] || (name === 'surroundContents' ? 0 : Infinity);
        define(proto, name, {
            configurable: false,
            enumerable: property.enumerable,
            writable: false,
            value: function () {
                var args = arrayFrom(arguments);
                var insertion = {planted: [], frames: []};
                try {
                    if (name === 'insertAdjacentElement' && isElement(args[1], frameNames))
                        return insertAdjacentFrame(this, args, insertion);
                    if (name === 'insertAdjacentHTML') {
                        var text = String(args[1]);
                        args[1] = text;
                        if (apply(test, frameMarkup, [text]))
                            return insertAdjacentMarkup(this, args, insertion);
                    }
                    plant(args, count, false, insertion);
                    var result = apply(original, this, args);
                    return nodeArguments[name] && result === args[0] ? arguments[0] : result;
                } finally {
                    finish(insertion);
                }
            }
        });
    }

    // insertAdjacentElement takes an element alone: a frame is put with its
    // follower where it would have put it.
    function insertAdjacentFrame(element, args, insertion) {
        var where = apply(lower, String(args[0]), []);
        var adder = adjacent[where];
        if (!adder) throw new DOMException('The value provided (\'' + args[0] +
                                           '\') is not one of the accepted positions.',
                                           'SyntaxError');
        if ((where === 'beforebegin' || where === 'afterend') && !apply(parentOf, element, []))
            return null;
        var nodes = [args[1]];
        plant(nodes, 1, false, insertion);
        apply(adder, element, nodes);
        return args[1];
    }

    // Markup that may make a frame is parsed where nothing of it runs (in a
    // detached element of the context's kind, as the engine parses it in a
    // document of its own), and its nodes added as a page's nodes are: each
    // frame followed by ours. Null where the engine's own way is kept.
    function parseDetached(context, text) {
        if (apply(typeOf, context, []) !== 1) return null;
        var name = apply(localNameOf, context, []);
        var space = apply(namespaceOf, context, []);
        if (name === 'template' && space === html) return null;  // its nodes make no frame
        var holder = apply(createElementNS, apply(ownerOf, context, []), [space, name]);
        apply(innerHTML, holder, [text]);
        return arrayFrom(apply(childrenOf, holder, []));
    }

    function insertAdjacentMarkup(element, args, insertion) {
        var where = apply(lower, String(args[0]), []);
        var context = where === 'afterbegin' || where === 'beforeend' ? element
                      : apply(parentOf, element, []);
        var nodes = adjacent[where] && context ? parseDetached(context, args[1]) : null;
        if (!nodes) return apply(insertAdjacentHTMLOriginal, element, args);
        plant(nodes, Infinity, false, insertion);
        apply(adjacent[where], element, nodes);
    }

    // The markup setters: innerHTML of an element or a shadow root, outerHTML.
    function setMarkup(node, name, text, insertion) {
        var shadow = name === 'innerHTML' && apply(typeOf, node, []) === 11;
        var context = name === 'outerHTML' ? apply(parentOf, node, [])
                      : shadow ? apply(hostOf, node, []) : node;
        var nodes = context ? parseDetached(context, text) : null;
        if (!nodes) return false;
        plant(nodes, Infinity, false, insertion);
        apply(name === 'outerHTML' ? replaceWith : shadow ? replaceRootChildren : replaceChildren,
              node, nodes);
        return true;
    }

    function wrapSetter(proto, name) {
        var property = describe(proto, name);
        if (!property || !property.set || !property.configurable) return;
        var original = property.set;
        define(proto, name, {
            configurable: false,
            enumerable: property.enumerable,
            get: property.get,
            set: function (value) {
                var insertion = {planted: [], frames: []};
                try {
                    if (name === 'body') {
                        var args = [value];
                        plant(args, 1, true, insertion);
                        value = args[0];
                    } else {
                        value = String(value);
                        if (apply(test, frameMarkup, [value]) &&
                            setMarkup(this, name, value, insertion))
                            return;
                    }
                    apply(original, this, [value]);
                } finally {
                    finish(insertion);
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
                return guardOpened(apply(open, this, arguments));
            }
        });
    }

    function guardOpened(opened) {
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

    guard(window);
})();
