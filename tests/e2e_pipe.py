print("0 passed")
