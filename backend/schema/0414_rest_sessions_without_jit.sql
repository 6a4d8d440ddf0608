-- The server's sessions plan without JIT compilation. Its reads are short
-- (row security plus embedded lists), but their estimated cost easily
-- crosses the JIT threshold: a board page of 500 tasks with four embedded
-- lists spent some 0.8 s compiling for 12 ms of execution.
alter role authenticator set jit = off;
