import { lazy, useEffect } from "react";
import { RoomCallFloorLayer, registerOfficeFloorLayer } from "@/features/office";

const RoomChatFloorLayer = lazy(() =>
  import("@/features/room-chat").then((module) => ({ default: module.RoomChatFloorLayer })),
);

const FrontOfficeLayer = lazy(() =>
  import("@/features/front-office").then((module) => ({ default: module.FrontOfficeLayer })),
);

const PeopleFloorLayer = lazy(() =>
  import("@/features/people-cards").then((module) => ({ default: module.PeopleFloorLayer })),
);

const ArcadeFloorLayer = lazy(() =>
  import("@/features/arcade").then((module) => ({ default: module.ArcadeFloorLayer })),
);

const WorkFlowFloorLayer = lazy(() =>
  import("@/features/work-flow").then((module) => ({ default: module.WorkFlowFloorLayer })),
);

/** Puts the people cards, the room chat, the front office, the zone call, the arcade and the work flow over the live office floor while the application runs; the floor knows none of them. */
export function useOfficeFloorLayers() {
  useEffect(() => {
    const takeBack = [
      registerOfficeFloorLayer("people-cards", PeopleFloorLayer),
      registerOfficeFloorLayer("room-chat", RoomChatFloorLayer),
      registerOfficeFloorLayer("front-office", FrontOfficeLayer),
      registerOfficeFloorLayer("room-call", RoomCallFloorLayer),
      registerOfficeFloorLayer("arcade", ArcadeFloorLayer),
      registerOfficeFloorLayer("work-flow", WorkFlowFloorLayer),
    ];
    return () => takeBack.forEach((undo) => undo());
  }, []);
}
