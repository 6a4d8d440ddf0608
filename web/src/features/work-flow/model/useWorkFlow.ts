// The work flow of the account while the floor is shown: records heard on the
// channel become cards in the queue, only while the page is visible; hiding
// the page clears everything.
import { useEffect, useMemo, useState } from "react";
import { createFlowFeed } from "./flowFeed";
import { createFlowQueue, type Flight } from "./flowQueue";
import { readFlowContext, watchWorkFlow } from "./workFlowApi";

export function useWorkFlow(accountId: string, userId: string) {
  const [flights, setFlights] = useState<readonly Flight[]>([]);
  const queue = useMemo(() => createFlowQueue(setFlights), [accountId, userId]);

  useEffect(() => {
    const feed = createFlowFeed(userId, queue, (records) => readFlowContext(accountId, userId, records));
    const stop = watchWorkFlow(accountId, (record) => {
      if (document.visibilityState === "visible") feed.push(record);
    });
    const onVisibility = () => {
      if (document.visibilityState === "visible") return;
      feed.drop();
      queue.clear();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      stop();
      feed.stop();
      queue.clear();
    };
  }, [accountId, userId, queue]);

  return { flights, landed: queue.landed };
}
