#pragma once

// Has no members and no operations; nothing creates one.
class CImageManager {
public:
    CImageManager() = default;
    virtual ~CImageManager() = default;
};
