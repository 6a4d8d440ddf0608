-- A delegation that follows a task the persona created runs before any
-- autonomy phase has touched that task, so nothing has linked it to a tester
-- yet, and the run refuses a task without one. When such an action is made,
-- the task is linked to the tester the action's owner chose for the
-- project's Autopilot, as the owner's computer's record; without a chosen
-- tester nothing is linked and the run says what is missing.
create function private.link_created_task_tester() returns trigger
language plpgsql volatile security definer set search_path = ''
as $$
begin
  insert into public.office_task_reviews as r (task_id, project_id, account_id, user_id, tester_agent_id)
  select t.id, t.project_id, t.account_id, new.user_id, rule.tester_agent_id
  from public.tasks t
  join public.office_autonomy_rules rule
    on rule.account_id = t.account_id and rule.user_id = new.user_id and rule.project_id = t.project_id
  where t.id = case when new.action ->> 'taskId' ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                    then (new.action ->> 'taskId')::uuid end
    and t.account_id = new.account_id and rule.tester_agent_id is not null
  on conflict (task_id) do update
    set user_id = coalesce(r.user_id, excluded.user_id),
        tester_agent_id = coalesce(r.tester_agent_id, excluded.tester_agent_id);
  return null;
end
$$;

create trigger office_autonomy_actions_created_task_tester after insert on public.office_autonomy_actions
  for each row when (new.execution = 'created_task' and new.action ->> 'type' = 'delegate')
  execute function private.link_created_task_tester();

revoke execute on function private.link_created_task_tester() from public;
