#pragma once

// Base of the auxiliary objects that a question run owns (frame descriptions,
// hint lines, figures, popup records, simulated menus and toolbars). The
// constructor appends the object to the object registry of the running script,
// which deletes it when the run ends; one made while no script runs belongs to
// whoever made it.
class CRunObject {
public:
    CRunObject();
    virtual ~CRunObject();
    CRunObject(const CRunObject&) = delete;
    CRunObject& operator=(const CRunObject&) = delete;
};
