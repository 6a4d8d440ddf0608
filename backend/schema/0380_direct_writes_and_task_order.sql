-- The direct writes the web UI makes, complete: an upsert writes every
-- column it sends (board states, autopilot rules), and rows name their
-- creator (chats, tags, learning runs), which the policies hold to the
-- caller. And a task reorder leaves a task's parent alone unless the entry
-- names one.

grant insert (created_by) on public.ai_chats to authenticated;
grant insert (created_by) on public.tags to authenticated;
grant insert (user_id) on public.project_learning_runs to authenticated;
grant update (task_id, account_id, project_id) on public.task_board_states to authenticated;
grant insert (user_id), update (account_id, user_id, project_id) on public.office_autonomy_rules to authenticated;

drop policy tags_write on public.tags;
create policy tags_insert on public.tags for insert to authenticated
  with check (created_by = auth.uid() and private.has_account_permission(account_id, 'task.write'));
create policy tags_update on public.tags for update to authenticated
  using (private.has_account_permission(account_id, 'task.write'))
  with check (private.has_account_permission(account_id, 'task.write'));
create policy tags_delete on public.tags for delete to authenticated
  using (private.has_account_permission(account_id, 'task.write'));

create or replace function public.update_tasks_order_atomic(p_account_id uuid, p_updates jsonb) returns setof public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  item jsonb;
  task public.tasks;
  changed uuid[] := '{}';
begin
  if jsonb_typeof(p_updates) is distinct from 'array' or exists (
      select 1 from jsonb_array_elements(p_updates) e
      where jsonb_typeof(e) <> 'object' or exists (select 1 from jsonb_object_keys(e) k
                                                   where k not in ('id', 'sort_order', 'parent_task_id'))) then
    raise exception 'Dati del task non validi: p_updates.' using errcode = 'TK002';
  end if;
  -- lock in one order so that two reorders of one list cannot deadlock
  for item in select value from jsonb_array_elements(p_updates) order by value ->> 'id' loop
    begin
      task := private.require_task(p_account_id, (item ->> 'id')::uuid);
    exception when invalid_text_representation then
      raise exception 'Task non trovato.' using errcode = 'TK001';
    end;
    task := private.task_with_fields(task, jsonb_strip_nulls(item - 'id' - 'parent_task_id')
      || case when item ? 'parent_task_id' then jsonb_build_object('parent_task_id', item -> 'parent_task_id') else '{}' end);
    update public.tasks set sort_order = task.sort_order, parent_task_id = task.parent_task_id
    where id = task.id and (sort_order, parent_task_id) is distinct from (task.sort_order, task.parent_task_id);
    if found then
      changed := changed || task.id;
    end if;
  end loop;
  return query select * from public.tasks where id = any (changed) order by sort_order, id;
end
$$;
