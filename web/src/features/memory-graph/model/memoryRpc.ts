import { backendClient, fetchRpcWithPriority } from "@/platform/backend";
import { memoryActivitySchema, memoryDetailSchema, type MemoryActivity, type MemoryDetail } from "./graphPage";
import { parseGraphPage, type PostGraphPage } from "./readMemoryGraph";

/** One page of the graph, as a plain request that carries a fetch priority and an abort signal. */
export const postMemoryGraphPage: PostGraphPage = async (body, signal, priority) =>
  parseGraphPage(await fetchRpcWithPriority("office_memory_global_read", body, { signal, priority }));

export async function loadMemoryDetail(
  accountId: string,
  id: string,
  offset: number,
  signal?: AbortSignal,
): Promise<MemoryDetail> {
  const request = backendClient.rpc("office_memory_detail", { p_account_id: accountId, p_id: id, p_offset: offset });
  const { data, error } = await (signal ? request.abortSignal(signal) : request);
  if (error) throw new Error(error.message);
  return memoryDetailSchema.parse(data);
}

export async function loadMemoryActivity(
  accountId: string,
  ids: readonly string[],
  signal?: AbortSignal,
): Promise<MemoryActivity> {
  const request = backendClient.rpc("office_memory_activity", { p_account_id: accountId, p_ids: ids.slice(-200) });
  const { data, error } = await (signal ? request.abortSignal(signal) : request);
  if (error) throw new Error(error.message);
  return memoryActivitySchema.parse(data);
}
