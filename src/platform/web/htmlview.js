// Runs in every document an HtmlView shows, in a world of its own (the page's
// scripts cannot see it, both share the DOM). Reports the events the view has
// bound and the bound page values; applies the values the view writes.
// The view appends the call __quillonInstall(config).
function __quillonInstall(config) {
    'use strict';
    if (window.__quillonView) {
        window.__quillonView.configure(config);
        return;
    }

    var view = {
        token: Math.random().toString(36).slice(2) + Date.now().toString(36),
        config: config,
        bridge: null,
        outbox: [],
        lastValues: ''
    };
    window.__quillonView = view;

    function elementsWithId(id) {
        return Array.prototype.filter.call(document.getElementsByTagName('*'), function (e) {
            return e.id === id;
        });
    }

    function read(binding) {
        if (binding.kind === 'radio') {
            var group = document.getElementsByName(binding.name);
            if (!group.length) return null;
            for (var i = 0; i < group.length; ++i) {
                if (group[i].checked) return i;
            }
            return -1;
        }
        var el = document.getElementById(binding.name);
        if (!el) return null;
        switch (binding.kind) {
        case 'value': return el.value === undefined || el.value === null ? null : String(el.value);
        case 'text': return el.innerText;
        case 'check': return el.indeterminate ? 2 : (el.checked ? 1 : 0);
        }
        return null;
    }

    function write(w) {
        if (w.kind === 'radio') {
            var group = document.getElementsByName(w.name);
            for (var i = 0; i < group.length; ++i) group[i].checked = (i === w.value);
            return;
        }
        var el = document.getElementById(w.name);
        if (!el) return;
        switch (w.kind) {
        case 'value': el.value = w.value; break;
        case 'text': el.innerText = w.value; break;
        case 'check':
            el.indeterminate = (w.value === 2);
            el.checked = (w.value === 1);
            break;
        }
    }

    function snapshot() {
        var values = {};
        view.config.values.forEach(function (b) {
            var v = read(b);
            if (v !== null) values[b.kind + ':' + b.name] = v;
        });
        return values;
    }

    var flatStyle = null;
    function applyHostFlags() {
        if (view.config.flatScrollBars && !flatStyle) {
            flatStyle = document.createElement('style');
            flatStyle.textContent =
                '::-webkit-scrollbar{width:16px;height:16px;background:#f0f0f0}' +
                '::-webkit-scrollbar-thumb{background:#c8c8c8;border:1px solid #f0f0f0}' +
                '::-webkit-scrollbar-thumb:hover{background:#a8a8a8}' +
                '::-webkit-scrollbar-corner{background:#f0f0f0}';
            (document.head || document.documentElement).appendChild(flatStyle);
        } else if (!view.config.flatScrollBars && flatStyle) {
            flatStyle.remove();
            flatStyle = null;
        }
    }

    view.configure = function (cfg) {
        view.config = cfg;
        applyHostFlags();
    };

    // Writes, then the values as the page now has them.
    view.apply = function (writes) {
        writes.forEach(write);
        var values = snapshot();
        view.lastValues = JSON.stringify(values);
        return { token: view.token, values: values };
    };

    function send(message) {
        if (!view.bridge) {
            view.outbox.push(message);
            return;
        }
        if (message[0] === 'event') view.bridge.pageEvent(view.token, message[1], message[2]);
        else if (message[0] === 'clickDone') view.bridge.pageClickDone();
        else view.bridge.pageValues(view.token, message[1]);
    }

    function sendValuesIfChanged() {
        var values = snapshot();
        var text = JSON.stringify(values);
        if (text === view.lastValues) return;
        view.lastValues = text;
        send(['values', values]);
    }

    // The bindings an event meets on its way up from its target, the innermost
    // element of each binding only.
    function hits(type, target) {
        var ids = type === 'click' ? view.config.clickIds : view.config.changeIds;
        var found = [], seen = {};
        for (var el = target; el && el.nodeType === 1; el = el.parentElement) {
            var id = el.id;
            if (id && ids[id] && !seen['id:' + id]) {
                seen['id:' + id] = true;
                found.push({ binding: 'id', key: id, element: el });
            }
            if (type !== 'click' || !el.classList) continue;
            el.classList.forEach(function (c) {
                if (view.config.clickClasses[c] && !seen['class:' + c]) {
                    seen['class:' + c] = true;
                    found.push({ binding: 'class', key: c, element: el });
                }
            });
        }
        return found;
    }

    function describe(type, hit) {
        var el = hit.element;
        var peers = hit.binding === 'id' ? elementsWithId(hit.key)
                                         : document.getElementsByClassName(hit.key);
        return {
            type: type,
            binding: hit.binding,
            key: hit.key,
            id: el.id || '',
            className: el.getAttribute('class') || '',
            index: Array.prototype.indexOf.call(peers, el)
        };
    }

    // A link to "#" alone is a handle for click handlers, not a place to go. Its
    // jump is a navigation of the page's own: one that overlaps a navigation of
    // the view (a handler's, or one under way as the link is clicked) makes the
    // engine end that load as failed and never report the page it then shows.
    function isHandleLink(el) {
        var link = el && el.closest ? el.closest('a[href]') : null;
        return !!link && link.getAttribute('href').trim() === '#';
    }

    function onEvent(e) {
        var target = e.target && e.target.nodeType === 1 ? e.target
                                                         : e.target && e.target.parentElement;
        if (e.type === 'click' && isHandleLink(target)) e.preventDefault();
        var found = (e.type === 'click' || e.type === 'change') ? hits(e.type, target) : [];
        if (!found.length) {
            sendValuesIfChanged();
            return;
        }
        var values = snapshot();
        view.lastValues = JSON.stringify(values);
        found.forEach(function (hit) { send(['event', describe(e.type, hit), values]); });
    }

    // Bubbling listeners on the document see an event after the page's own
    // handlers on the elements, so the values include what those changed.
    ['click', 'change', 'input', 'keyup'].forEach(function (type) {
        document.addEventListener(type, onEvent, false);
    });

    // Every release of the mouse is answered once what it clicked has been
    // reported (the click follows the release in the same task), so that the
    // program knows when no page choice is on its way any more.
    window.addEventListener('pointerup', function () {
        setTimeout(function () { send(['clickDone']); }, 0);
    }, true);

    applyHostFlags();

    if (typeof qt !== 'undefined' && qt.webChannelTransport) {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            view.bridge = channel.objects.htmlView;
            view.bridge.pageReady(view.token);
            var pending = view.outbox;
            view.outbox = [];
            pending.forEach(send);
            view.lastValues = '';
            sendValuesIfChanged();
        });
    }
}
