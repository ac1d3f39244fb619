#include "painter/SliderBar.h"

CSliderBar::CSliderBar()
{
    setMinimumSize(40, 160);
}
