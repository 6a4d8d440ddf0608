// The registered layers over the live floor, each given the runtime and the people on the page.
import { Suspense, useSyncExternalStore } from "react";
import {
  officeFloorLayers,
  officeFloorLayersVersion,
  subscribeOfficeFloorLayers,
  type FloorLayerProps,
} from "./floorLayers";

export function FloorLayers(props: FloorLayerProps) {
  useSyncExternalStore(subscribeOfficeFloorLayers, officeFloorLayersVersion);
  return (
    <>
      {officeFloorLayers().map(([id, Layer]) => (
        <Suspense key={id} fallback={null}>
          <Layer {...props} />
        </Suspense>
      ))}
    </>
  );
}
