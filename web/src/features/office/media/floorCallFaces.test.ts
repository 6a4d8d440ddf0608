import { describe, expect, it } from "vitest";
import { createNativeStream, NativeMediaTrack } from "@/features/calls";
import type { RoomParticipant } from "../runtime/officeTypes";
import { floorCallFaces } from "./floorCallFaces";

const camera = (id: string) => createNativeStream([new NativeMediaTrack({ id, kind: "video" }, false)]);
const row = (user: string, change: Partial<RoomParticipant> = {}): RoomParticipant => ({
  user_id: user,
  name: user,
  session_id: `s-${user}`,
  zone_id: "table",
  seat_id: null,
  in_call: true,
  camera_enabled: false,
  ...change,
});

describe("the call faces of the floor", () => {
  const rows = [
    row("ada", { camera_enabled: true }),
    row("bruno"),
    row("carla", { in_call: false, camera_enabled: true }),
    row("me", { session_id: "s-me" }),
  ];
  const remote = new Map([
    ["ada", camera("ada-video")],
    ["bruno", camera("bruno-video")],
    ["carla", camera("carla-video")],
  ]);

  it("marks the people in the call, with a camera only where it is on", () => {
    const faces = floorCallFaces(
      rows,
      { userId: "me", sessionId: "s-me" },
      { active: false, camera: false, local: null, remote },
    );
    expect([...faces.keys()]).toEqual(["ada", "bruno"]);
    expect(faces.get("ada")?.video?.id).toBe("ada-video");
    // A stream left over from before the camera went off is not shown.
    expect(faces.get("bruno")?.video).toBeNull();
  });

  it("shows the user in the call by the local media, not by the snapshot", () => {
    const local = camera("mine");
    const on = floorCallFaces(rows, { userId: "me", sessionId: "s-me" }, { active: true, camera: true, local, remote });
    expect(on.get("me")?.video?.id).toBe("mine");
    const muted = floorCallFaces(
      rows,
      { userId: "me", sessionId: "s-me" },
      { active: true, camera: false, local, remote },
    );
    expect(muted.get("me")).toEqual({ video: null });
  });
});
