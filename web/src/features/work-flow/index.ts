// Cards that fly between avatars on the live floor as tasks, comments, chat messages and requests move.
export { WorkFlowFloorLayer } from "./components/WorkFlowFloorLayer";
