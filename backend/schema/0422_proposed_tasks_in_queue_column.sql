-- A task made from a persona's proposal with agents on it lands in the
-- account's queue column, where the agents' queue and Autopilot's workers
-- take their tasks and where a delegation that follows it may run it. A
-- task for people only, or an account without a queue column, stays in the
-- first column, as every new task does. The move is made once the proposal's
-- result names its task, by the board's own move (its order in the column,
-- its board state and history).
create function private.move_proposed_task_to_queue() returns trigger
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks;
  queue text;
begin
  select t.* into task from public.tasks t
  where t.id = case when new.result ->> 'taskId' ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                    then (new.result ->> 'taskId')::uuid end;
  if task.id is null or not exists (select 1 from public.task_agent_assignees a where a.task_id = task.id) then
    return null;
  end if;
  select c.key into queue from public.account_columns c
  where c.account_id = task.account_id and c.agent_role = 'queue'
  order by c.sort_order, c.key
  limit 1;
  if queue is not null and queue is distinct from task.status then
    perform public.move_task_board_atomic(task.account_id, task.id, queue);
  end if;
  return null;
end
$$;

create trigger office_brain_action_results_task_to_queue after update on public.office_brain_action_results
  for each row when (old.result ->> 'status' = 'applying' and new.result ? 'taskId')
  execute function private.move_proposed_task_to_queue();

revoke execute on function private.move_proposed_task_to_queue() from public;
