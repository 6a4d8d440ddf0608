-- What the owner sets on the team page is what the backend enforces: a role
-- change moves a member's rights, and a hand-picked list outlives it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('mia');
select tests.new_account('Alfa', 'alice', 'bob', 'mia');
-- bob joined through an invitation, which stores the member defaults.
update account_members set permissions = '["task.write", "chat.write"]' where user_id = tests.uid('bob');

select tests.refused('bob', format($$select create_project('Uno', null, %L)$$, tests.account('Alfa')),
  '42501', 'Non hai i permessi per questa operazione', 'a member cannot create projects');

select tests.allowed('alice', format($$select set_account_member_role(%L, 'manager')$$, tests.uid('bob')),
  'the owner makes bob a manager');
select is((select permissions from account_members where user_id = tests.uid('bob')), null,
  'the member defaults bob held give way to the manager defaults');
select tests.allowed('bob', format($$select create_project('Uno', null, %L)$$, tests.account('Alfa')),
  'as a manager bob creates a project');

select tests.allowed('alice', format($$select set_account_member_permissions(%L, '["task.write"]')$$, tests.uid('bob')),
  'the owner narrows bob''s rights by hand');
select tests.refused('bob', format($$select create_project('Due', null, %L)$$, tests.account('Alfa')),
  '42501', 'Non hai i permessi per questa operazione', 'with the narrowed list bob no longer creates projects');
select tests.allowed('alice', format($$select set_account_member_role(%L, 'member')$$, tests.uid('bob')),
  'the owner makes bob a member again');
select is((select role || ' ' || permissions::text from account_members where user_id = tests.uid('bob')),
  'member ["task.write"]', 'a hand-picked list stays through a role change');

select tests.allowed('alice', format($$select set_account_member_role(%L, 'manager')$$, tests.uid('mia')),
  'the owner makes mia, who holds no list, a manager');
select tests.allowed('mia', format($$select create_project('Tre', null, %L)$$, tests.account('Alfa')),
  'and mia creates a project');

select * from finish();
rollback;
