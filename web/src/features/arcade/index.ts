// The arcade zone: party games for two to four people seated at an arcade table, played against the backend's engine.
export { ArcadeFloorLayer } from "./components/ArcadeFloorLayer";
