// The user's unread mentions, kept up to date from their notifications; the
// ones shown are marked read when the mentions panel closes.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { loadUnreadMentions, markMentionsRead, watchMentions, type Mention } from "./mentionsApi";

export function useMentions(accountId: string, userId: string) {
  const scope = useMemo(() => ({ accountId, userId }), [accountId, userId]);
  const [mentions, setMentions] = useState<Mention[]>([]);
  const generation = useRef(0);

  const reload = useCallback(() => {
    const mine = ++generation.current;
    loadUnreadMentions(scope).then(
      (rows) => mine === generation.current && setMentions(rows),
      () => undefined,
    );
  }, [scope]);

  useEffect(() => {
    reload();
    return watchMentions(scope, reload);
  }, [scope, reload]);

  const markRead = useCallback(
    (ids: string[]) => {
      if (!ids.length) return;
      generation.current += 1;
      setMentions((current) => current.filter((mention) => !ids.includes(mention.id)));
      markMentionsRead(scope, ids).catch(reload);
    },
    [scope, reload],
  );

  return { mentions, count: mentions.length, markRead };
}
