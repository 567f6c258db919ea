#include "CKM.h"

CKM::~CKM() = default;
