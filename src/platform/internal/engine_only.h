#pragma once
// Every header under platform/internal/ includes this first. Those headers carry Box2D and SDL types
// and the backend's own classes; the engine's sources see them, game code does not, so a change
// behind them never reaches the game. The engine library defines GOO_ENGINE_INTERNAL for its own
// sources only; the tests and tools that look inside the engine link goo_engine_internals.
#ifndef GOO_ENGINE_INTERNAL
#error "engine-private header: game code includes the engine's public headers (platform/ outside internal/)"
#endif
