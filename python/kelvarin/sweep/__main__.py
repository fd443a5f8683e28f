"""python3 -m kelvarin.sweep: the kelvarin-sweep command."""

import sys

from .command import main

sys.exit(main())
