import { useEffect, useState } from "react";
import type { MemoryDetail } from "./graphPage";
import { loadMemoryDetail } from "./memoryRpc";

const WINDOW = 12_000;

/** The selected node's detail, a window of its content at a time. */
export function useMemoryDetail(accountId: string, userId: string, nodeId: string | null, revision: number) {
  const [offset, setOffset] = useState(0);
  const [state, setState] = useState<{
    key: string;
    node: MemoryDetail | null;
    loading: boolean;
    error: string | null;
  }>({
    key: "",
    node: null,
    loading: false,
    error: null,
  });
  useEffect(() => setOffset(0), [nodeId]);
  const key = JSON.stringify([accountId, userId, nodeId, offset]);
  useEffect(() => {
    if (!accountId || !nodeId) return;
    const controller = new AbortController();
    setState((current) => ({ key, node: current.key === key ? current.node : null, loading: true, error: null }));
    loadMemoryDetail(accountId, nodeId, offset, controller.signal).then(
      (node) => !controller.signal.aborted && setState({ key, node, loading: false, error: null }),
      (failure: unknown) =>
        !controller.signal.aborted &&
        setState({
          key,
          node: null,
          loading: false,
          error: failure instanceof Error ? failure.message : String(failure),
        }),
    );
    return () => controller.abort();
  }, [key, accountId, nodeId, offset, revision]);
  const node = nodeId && state.key === key ? state.node : null;
  return {
    node,
    loading: state.loading,
    error: state.error,
    offset,
    nextContent: () => node?.nextOffset != null && setOffset(node.nextOffset),
    previousContent: () => setOffset((value) => Math.max(0, value - WINDOW)),
  };
}
