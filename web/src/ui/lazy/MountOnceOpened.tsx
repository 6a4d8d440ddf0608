import { Suspense, useState, type ReactNode } from "react";

/**
 * Mounts a dialog whose code loads lazily when it first opens, and keeps it
 * mounted afterwards so that a later close still plays its exit.
 */
export function MountOnceOpened({ open, children }: { open: boolean; children: ReactNode }) {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened ? <Suspense fallback={null}>{children}</Suspense> : null;
}
