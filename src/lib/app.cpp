#include "lib/app.hpp"
