// The arcade over the live floor: when the user and at least one colleague
// sit at the same arcade table, the game dialog opens for that table, once
// per arrival; closed, it stays closed until the user sits down there again.
import { lazy, Suspense, useState } from "react";
import { arcadeGathering, type FloorLayerProps } from "@/features/office";

const ArcadeDialog = lazy(() => import("./ArcadeDialog").then((module) => ({ default: module.ArcadeDialog })));

export function ArcadeFloorLayer({ runtime, people }: FloorLayerProps) {
  const gathering = arcadeGathering(people);
  const me = people.find((person) => person.self);
  const arrival = gathering && me ? `${me.roomId}:${me.seatId}` : null;
  const [closedArrival, setClosedArrival] = useState<string | null>(null);
  const accountId = runtime.data.account_id;
  if (!gathering || !arrival || closedArrival === arrival || !accountId) return null;
  return (
    <Suspense fallback={null}>
      <ArcadeDialog
        key={gathering.zoneId}
        accountId={accountId}
        userId={runtime.userId}
        zoneId={gathering.zoneId}
        onClose={() => setClosedArrival(arrival)}
      />
    </Suspense>
  );
}
