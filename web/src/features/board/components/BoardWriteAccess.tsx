import { createContext, useContext, type ReactNode } from "react";

// Whether the signed-in member may change tasks: the page that mounts the
// boards knows the member's rights and says so here. Without it nothing on
// a board offers a change (no drag, no new task, no batch tools).
const BoardWriteAccessContext = createContext(false);

export function BoardWriteAccess({ canWriteTasks, children }: { canWriteTasks: boolean; children: ReactNode }) {
  return <BoardWriteAccessContext.Provider value={canWriteTasks}>{children}</BoardWriteAccessContext.Provider>;
}

export function useBoardWriteAccess(): boolean {
  return useContext(BoardWriteAccessContext);
}
