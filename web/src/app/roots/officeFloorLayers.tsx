import { lazy, useEffect } from "react";
import { registerOfficeFloorLayer } from "@/features/office";

const RoomChatFloorLayer = lazy(() =>
  import("@/features/room-chat").then((module) => ({ default: module.RoomChatFloorLayer })),
);

/** Puts the room chat over the live office floor while the application runs; the floor knows no chat. */
export function useOfficeFloorLayers() {
  useEffect(() => {
    const takeBackChat = registerOfficeFloorLayer("room-chat", RoomChatFloorLayer);
    return () => takeBackChat();
  }, []);
}
