#include "painter/ColorBar.h"

CColorBar::CColorBar()
{
    setMinimumSize(68, 40);
}
